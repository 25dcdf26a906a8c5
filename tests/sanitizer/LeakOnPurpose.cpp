// Leaks blocks from our own code and exits 0. Run under the suppressions the tests use, the leak
// checker must still report them: the suppressions hide the D-Bus library's buffer, not ours.
#include <cstdio>
#include <cstring>

namespace {

// Allocated in a frame of its own, so that no copy of the pointer is left where main runs.
__attribute__((noinline)) void Leak()
{
    int* block = new int[64];
    block[0] = 1;
    asm volatile("" : : "r"(block) : "memory");
}

// Overwrites the stack the leaking frames used.
__attribute__((noinline)) void ClearStack()
{
    volatile char scratch[4096];
    std::memset(const_cast<char*>(scratch), 0, sizeof scratch);
}

} // namespace

int main()
{
    for (int i = 0; i < 8; ++i)
        Leak();
    ClearStack();
    std::puts("leaked 8 blocks of 256 bytes");
    return 0;
}
