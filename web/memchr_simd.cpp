// memchr for the page's WebAssembly module, sixteen bytes a step with WebAssembly's SIMD: the C
// library's, four bytes a step, was the largest part of reading a list in the page. Each step
// loads an aligned block of 16 bytes, which lies in the same page of memory as the bytes asked
// for, so reading past their end never leaves the module's memory.

#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>

extern "C" void* memchr(const void* bytes, int byte, std::size_t size) {
  if (size == 0) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(bytes);
  const std::uintptr_t end = start + size;
  const v128_t sought = wasm_i8x16_splat(static_cast<std::int8_t>(byte));
  std::uintptr_t block = start & ~std::uintptr_t{15};
  const unsigned skipped = static_cast<unsigned>(start - block);
  std::uint32_t found = wasm_i8x16_bitmask(
      wasm_i8x16_eq(wasm_v128_load(reinterpret_cast<const void*>(block)), sought));
  found = found >> skipped << skipped;
  for (;;) {
    if (found != 0) {
      const std::uintptr_t at = block + static_cast<unsigned>(__builtin_ctz(found));
      return at < end ? reinterpret_cast<void*>(at) : nullptr;
    }
    block += 16;
    if (block >= end) return nullptr;
    found = wasm_i8x16_bitmask(
        wasm_i8x16_eq(wasm_v128_load(reinterpret_cast<const void*>(block)), sought));
  }
}
