# Sourced by the build's scripts: reading KEY=value lines, such as the target build's manifest
# (build/target/image.env) or what image/stream_header prints. Values are data: they are never run.

# key_values PREFIX KEY...: reads KEY=value lines from stdin and sets PREFIX<KEY> for each KEY
# named (other lines are left alone); unsets the named ones that no line gives.
key_values() {
  local prefix=$1 line key
  shift
  for key; do unset "$prefix$key"; done
  while IFS= read -r line; do
    [[ $line == *=* ]] || continue
    for key; do
      if [ "${line%%=*}" = "$key" ]; then
        printf -v "$prefix$key" '%s' "${line#*=}"
      fi
    done
  done
}

# manifest_read FILE KEY...: sets each KEY from the manifest FILE; fails naming a key it lacks.
manifest_read() {
  local file=$1 key
  shift
  [ -f "$file" ] && [ -r "$file" ] ||
    { echo "$file: the target build's manifest cannot be read (make target writes it)" >&2; return 1; }
  key_values '' "$@" < "$file"
  for key; do
    [ -n "${!key+set}" ] || { echo "$file: no $key in the target build's manifest" >&2; return 1; }
  done
}
