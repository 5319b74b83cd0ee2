#include "tools/json_writer.hpp"

#include <ostream>

#include "plinth/quoted_bytes.hpp"

namespace {

bool whole_value_written = false;

}  // namespace

bool json_writer::written() { return whole_value_written; }

void json_writer::indent() {
  m_out << '\n' << std::string(2 * m_empty.size(), ' ');
}

void json_writer::before_value() {
  if (m_after_key) {
    m_after_key = false;
    return;
  }
  if (!m_empty.empty()) {
    if (!m_empty.back()) m_out << ',';
    m_empty.back() = false;
    indent();
  }
}

void json_writer::open(char bracket) {
  before_value();
  m_out << bracket;
  m_empty.push_back(true);
  m_closing.push_back(bracket == '{' ? '}' : ']');
}

void json_writer::close(char bracket) {
  const bool empty = m_empty.back();
  m_empty.pop_back();
  m_closing.pop_back();
  if (!empty) indent();
  m_out << bracket;
  if (m_empty.empty()) {
    m_out << '\n';
    whole_value_written = true;
  }
}

void json_writer::fail(const std::string& message) {
  if (m_closing.empty()) {
    if (whole_value_written) return;
    begin_object();
  }
  // A key waiting for its value gets null, so that what stands is still well formed.
  if (m_after_key) null();
  while (m_closing.size() > 1) close(m_closing.back());
  if (m_closing.back() != '}') {
    // The outermost container is an array: the error becomes its last element.
    begin_object();
    member("error", message);
    end_object();
    close(']');
    return;
  }
  member("error", message);
  end_object();
}

void json_writer::begin_object() { open('{'); }
void json_writer::end_object() { close('}'); }
void json_writer::begin_array() { open('['); }
void json_writer::end_array() { close(']'); }

void json_writer::key(const std::string& name) {
  before_value();
  write_string(name);
  m_out << ": ";
  m_after_key = true;
}

void json_writer::value(const std::string& text) {
  before_value();
  write_string(text);
}

void json_writer::write_number(std::uint64_t number) {
  before_value();
  m_out << number;
}

void json_writer::value(bool flag) {
  before_value();
  m_out << (flag ? "true" : "false");
}

void json_writer::null() {
  before_value();
  m_out << "null";
}

void json_writer::write_string(const std::string& text) { m_out << plinth::quoted_bytes(text, plinth::byte_form::json); }
