#!/usr/bin/env bash
# Makes the seed corpus of the package reader's fuzzer: a few tiny packages written by
# kestor-pack, each showing the reader one path of its walk. (The seeds length_before_start,
# refused_names and unknown_kind_second_marker were crafted by hand and are kept as they are.)
#
# make_reader_corpus.sh KESTOR_PACK OUT_DIR
set -euo pipefail
pack=$(realpath "$1")
out=$(realpath -m "$2")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A stand-in stub image: the headers of a Windows executable (one section, no certificate table)
# and, like the real stub, the marker text among its bytes.
python3 - <<'PY'
import struct
headers = bytearray(0x200)
headers[0:2] = b"MZ"
struct.pack_into("<I", headers, 0x3C, 0x40)
headers[0x40:0x44] = b"PE\0\0"
struct.pack_into("<HHIIIHH", headers, 0x44, 0x14C, 1, 0, 0, 0, 224, 0x0102)
struct.pack_into("<H", headers, 0x58, 0x10B)          # PE32
struct.pack_into("<I", headers, 0x58 + 60, 0x200)     # size of the headers
struct.pack_into("<I", headers, 0x58 + 92, 16)        # data directory entries
body = b" a stand-in stub image with chunked-installer-tail among its constants\0\1"
section = 0x58 + 224
headers[section:section + 5] = b".text"
struct.pack_into("<IIII", headers, section + 8, len(body), 0x1000, len(body), 0x200)
open("stub.exe", "wb").write(bytes(headers) + body)
PY
printf 'payload \x00\x01\x02 program' >payload.bin
: >empty.bin

create() { "$pack" create --stub stub.exe "$@" >/dev/null; }

# Like the sample: three values and the payload.
create -o sample --file installer32=payload.bin --name ZEMPOSetup.exe \
  --value executable32=%installer32% \
  --value 'parameters=/V"USER_BRAND_NAME=\"Mirelund\" WEBINSTALLER=1"' --value msilog=ON

# The sample signed, and then a second archive put into its certificate table: the reader must
# take the genuine one. (A stand-in signature: a WIN_CERTIFICATE around a DER sequence.)
create -o smuggled_part --value 'parameters=smuggled' --file installer32=payload.bin --name evil.exe
python3 - <<'PY'
import struct
package = bytearray(open("sample", "rb").read())
package += bytes((8 - len(package) % 8) % 8)
signature = b"\x30\x82\x00\x3c" + b"S" * 0x3C
table = bytearray(struct.pack("<IHH", 8 + len(signature), 0x0200, 2) + signature)
smuggled = open("smuggled_part", "rb").read()
table += smuggled + bytes((8 - len(smuggled) % 8) % 8)
struct.pack_into("<I", table, 0, len(table))
struct.pack_into("<II", package, 0x58 + 96 + 32, len(package), len(table))
open("signed_with_smuggled_archive", "wb").write(bytes(package + table))
PY

# Values only, one key twice; a file with an empty key and no content.
create -o values --value parameters=first --value parameters=second --value source=elsewhere
create -o empty_file --file =empty.bin --value executable32=empty.bin

# One altered byte in the payload's content: the reading stops with a digest failure.
create -o damaged --file installer32=payload.bin --value msilog=ON
offset=$(( $(stat -c %s stub.exe) + 20 + 28 + 24 + 24 + 3 ))
printf 'X' | dd of=damaged bs=1 seek="$offset" conv=notrunc status=none

# The bare stub: a marker without a tail record around it.
cp stub.exe bare_stub

cp sample signed_with_smuggled_archive values empty_file damaged bare_stub "$out"/
