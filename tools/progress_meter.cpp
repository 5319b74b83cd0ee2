#include "tools/progress_meter.hpp"

#include <cstdio>
#include <utility>

#include "tools/quiet_mode.hpp"
#include "tools/terminal.hpp"

namespace {

constexpr auto refresh_interval = std::chrono::milliseconds(200);

// The innermost meter alive; the packer runs on one thread.
progress_meter* current = nullptr;

}  // namespace

progress_meter::progress_meter(std::string label, std::uint64_t total, std::uint64_t expected)
    : m_label(std::move(label)),
      m_total(total),
      m_active(expected >= threshold && !quiet() && standard_error_is_terminal()),
      m_outer(current) {
  current = this;
}

progress_meter::~progress_meter() {
  clear_line();
  current = m_outer;
}

void progress_meter::clear_line() {
  for (progress_meter* meter = current; meter; meter = meter->m_outer) {
    if (!meter->m_shown) continue;
    std::fprintf(stderr, "\r%*s\r", meter->m_width, "");
    std::fflush(stderr);
    meter->m_shown = false;
    meter->m_width = 0;
  }
}

void progress_meter::update(std::uint64_t done) {
  if (!m_active) return;
  const auto now = std::chrono::steady_clock::now();
  if (m_shown && now - m_last < refresh_interval) return;
  m_last = now;
  m_shown = true;
  const unsigned long long mib = done >> 20;
  int width = 0;
  // Overwritten in place; the text is padded to the width of the longest line shown so far
  // (escape sequences are not understood by every Windows console).
  if (m_total > 0) {
    // The tail search and the headers read a few bytes more than once: never past 100%.
    const std::uint64_t share = done < m_total ? done * 100 / m_total : 100;
    width = std::fprintf(stderr, "\r%s: %llu%% (%llu of %llu MiB)", m_label.c_str(),
                         static_cast<unsigned long long>(share), mib,
                         static_cast<unsigned long long>(m_total >> 20));
  } else {
    width = std::fprintf(stderr, "\r%s: %llu MiB", m_label.c_str(), mib);
  }
  if (width < m_width) std::fprintf(stderr, "%*s", m_width - width, "");
  if (width > m_width) m_width = width;
  std::fflush(stderr);
}
