// Memory for the few C++ objects of the Windows builds comes from the process
// heap; without this file the static C++ library drags its exception and
// unwinding machinery into the executable for the sake of operator new.
#include <windows.h>

#include <cstddef>
#include <new>

void* operator new(std::size_t size) {
  void* block = HeapAlloc(GetProcessHeap(), 0, size == 0 ? 1 : size);
  if (block == nullptr) {
    FatalAppExitW(0, L"out of memory");
  }
  return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }
