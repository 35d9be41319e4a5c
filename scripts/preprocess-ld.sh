#!/usr/bin/env bash
# preprocess-ld.sh CC SOURCE.ld.S OUTPUT [OPTION...]: a link script through the C preprocessor of
# the cross compiler CC, with the repository's root on the include path and OPTIONs (-D...) added.
# -undef: the target compiler predefines `mips`, a word that link scripts need.
set -euo pipefail
cc=$1 source=$2 output=$3
shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$cc" -E -P -undef -x assembler-with-cpp -I"$root" "$@" "$source" -o "$output"
