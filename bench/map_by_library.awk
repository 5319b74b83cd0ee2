# Sums the input sections of a GNU ld map file (a MinGW link) by output section and by the library
# they come from:  awk -f bench/map_by_library.awk Kestor.exe.map
# Sizes are before file alignment and without the base relocations, so the totals fall a little
# short of the image's; zero-filled data (.bss) takes no room in the file and is left out.
function hex(s,   i, n) {
  s = tolower(substr(s, 3)); n = 0
  for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
  return n
}
function library(f) {
  if (f ~ /libstdc\+\+\.a/) return "libstdc++"
  if (f ~ /libboost_serialization\.a/) return "Boost.Serialization"
  if (f ~ /libboost_filesystem\.a/) return "Boost.Filesystem"
  if (f ~ /libgcc|libssp|crtbegin\.o|crtend\.o/) return "libgcc, libssp"
  if (f ~ /libmingwex|libmingw32|libmsvcrt|libpthread|libwinpthread|libmoldname|crt2\.o/) return "MinGW run time"
  if (f ~ /\/lib\/lib[a-z0-9_]+\.a\(/) return "system import stubs"
  if (f ~ /\.res$/) return "resources"
  return "Kestor's own"
}
/^Linker script and memory map/ { in_map = 1; next }
!in_map { next }
/^\.[A-Za-z]/ { out = $1; next }
# An input section whose name is too long shares no line with its address, size and file.
/^ \.[^ ]+ *$/ { pending = 1; next }
{
  if (pending && $1 ~ /^0x/ && NF >= 3) { size = $2; file = $3 }
  else if ($1 ~ /^\./ && $2 ~ /^0x/ && $3 ~ /^0x/ && NF >= 4) { size = $3; file = $4 }
  else { pending = 0; next }
  pending = 0
  if (out !~ /^\.(text|data|rdata|eh_frame|edata|idata|CRT|tls|rsrc)$/) next
  n = hex(size)
  if (n == 0) next
  lib = library(file)
  sum[lib, out] += n; lib_total[lib] += n; section_total[out] += n; total += n
  if (!(lib in seen)) { seen[lib] = 1; libs[++nlibs] = lib }
}
END {
  nsec = split(".text .rdata .eh_frame .data .idata .edata .rsrc", sections, " ")
  printf "  %-20s", "library"
  for (s = 1; s <= nsec; s++) printf " %9s", sections[s]
  printf " %9s\n", "all"
  # Largest first.
  for (i = 1; i <= nlibs; i++) for (j = i + 1; j <= nlibs; j++)
    if (lib_total[libs[j]] > lib_total[libs[i]]) { t = libs[i]; libs[i] = libs[j]; libs[j] = t }
  for (i = 1; i <= nlibs; i++) {
    printf "  %-20s", libs[i]
    for (s = 1; s <= nsec; s++) printf " %9d", sum[libs[i], sections[s]]
    printf " %9d\n", lib_total[libs[i]]
  }
  printf "  %-20s", "all"
  for (s = 1; s <= nsec; s++) printf " %9d", section_total[sections[s]]
  printf " %9d\n", total
}
