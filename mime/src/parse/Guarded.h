#pragma once
// No exception leaves the parser: an operation that fails part-way keeps what
// it had and ends quietly.

namespace mimeparse {

template <class F>
void Guarded(F &&work) noexcept
{
    try {
        work();
    } catch (...) {
    }
}

} // namespace mimeparse
