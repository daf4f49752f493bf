// An object of the process made in static storage on first use and never destroyed.
#pragma once

#include <new>
#include <utility>

namespace gm::platform {

// Holds a T in static bytes of its own: made by the constructor, never destroyed. As a
// function's static (`static Lasting<T> t; return *t;`) it is made on first use without any
// allocation of its own, so that state an end of the run needs can be had after memory has run
// out, and it stays there while the process ends (a signal may come then, files may still be
// closed after the other statics).
template <class T>
class Lasting {
public:
    template <class... Args>
    explicit Lasting(Args&&... args) {
        new (bytes_) T(std::forward<Args>(args)...);
    }
    Lasting(const Lasting&) = delete;
    Lasting& operator=(const Lasting&) = delete;

    T& operator*() { return *std::launder(reinterpret_cast<T*>(bytes_)); }

private:
    alignas(T) unsigned char bytes_[sizeof(T)];
};

}  // namespace gm::platform
