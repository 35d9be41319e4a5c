#!/usr/bin/env bash
# check-undefined.sh NM LINK_SCRIPT OBJECT...
# Fails when an object needs a symbol that no loader object and no assignment of the link script
# defines: the loader must call nothing outside itself.
set -euo pipefail
nm=$1; script=$2; shift 2

defined=$( { "$nm" --defined-only "$@" | awk 'NF == 3 { print $3 }';
             if [ -f "$script" ]; then
               grep -oE '^[[:space:]]*(PROVIDE\()?[A-Za-z_][A-Za-z0-9_]*[[:space:]]*=' "$script" \
                 | sed -E 's/^[[:space:]]*(PROVIDE\()?//; s/[[:space:]]*=$//' || true
             fi; } | sort -u)
needed=$("$nm" --undefined-only "$@" | awk 'NF == 2 && $1 == "U" { print $2 }' | sort -u)
missing=$(comm -23 <(printf '%s\n' "$needed" | sed '/^$/d') <(printf '%s\n' "$defined"))
if [ -n "$missing" ]; then
  echo "loader objects need symbols that the loader does not define:" >&2
  printf '  %s\n' $missing >&2
  exit 1
fi
echo "target objects: $# checked, no undefined symbol"
