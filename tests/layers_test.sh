#!/bin/sh
# Each folder of src/ is a layer: its files include headers of their own folder and of the
# folders below it that its library links, and nothing else of the program's.
#   layers_test.sh SRC_DIR
set -eu
src=$1
failed=0

# allowed FOLDER: the folders whose headers FOLDER's files may include.
allowed() {
  case $1 in
    text) echo "text" ;;
    platform) echo "platform" ;;
    reader) echo "reader text platform" ;;
    output) echo "output reader text platform" ;;
    fast) echo "fast output reader text platform" ;;
    probe) echo "probe reader text platform" ;;
    driver) echo "driver fast output reader text platform" ;;
    *) echo "" ;;
  esac
}

for dir in "$src"/*/; do
  folder=$(basename "$dir")
  permitted=$(allowed "$folder")
  if [ -z "$permitted" ]; then
    echo "src/$folder is no known layer"
    failed=1
    continue
  fi
  for file in "$dir"*.h "$dir"*.cpp; do
    [ -f "$file" ] || continue
    for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/.*"/\1/p' "$file"); do
      case " $permitted " in
        *" $included "*) ;;
        *)
          echo "src/$folder/$(basename "$file") includes a header of $included/"
          failed=1
          ;;
      esac
    done
  done
done
[ "$failed" -eq 0 ] && echo "every include keeps to its layer"
exit "$failed"
