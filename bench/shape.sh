# Sourced by bench/shapes.sh, bench/stepped_instructions.sh and bench/avx512_time.sh: the lists
# of each shape, made by the benchmark's list generator at $make_list (bench/make_list.cpp). The
# shape utf16 is the plain list saved as UTF-16LE with its mark.
#
#   make_shape LAYOUT SHAPE BYTES > list

make_shape() {
  if [ "$2" = utf16 ]; then
    printf '\xff\xfe'
    "$make_list" "$1" "$3" 1 plain | iconv -f UTF-8 -t UTF-16LE
  else
    "$make_list" "$1" "$3" 1 "$2"
  fi
}
