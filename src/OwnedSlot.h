// An owning pointer whose deleter is captured where the object is put in, so
// the slot itself can be declared, moved and destroyed with only a forward
// declaration of T in sight. The world uses it for its manager slots: a header
// that names all of the world's managers need not include any of them, and a
// slot whose manager is never constructed compiles all the same.
#pragma once

#include <memory>
#include <utility>

template <typename T>
class OwnedSlot {
public:
    OwnedSlot() = default;
    OwnedSlot(const OwnedSlot&) = delete;
    OwnedSlot& operator=(const OwnedSlot&) = delete;
    ~OwnedSlot() { reset(); }

    T* get() const { return object; }
    explicit operator bool() const { return object != nullptr; }

    // Takes the object over; an object already held is destroyed after the
    // new one is in place. Needs T complete, and captures its deleter here.
    template <typename U>
    void reset(std::unique_ptr<U> replacement) {
        T* previous = object;
        Deleter previousDeleter = deleter;
        object = replacement.release();
        deleter = object ? &destroy<U> : nullptr;
        if (previous) {
            previousDeleter(previous);
        }
    }

    // Destroys the object held, if any.
    void reset() {
        if (T* previous = std::exchange(object, nullptr)) {
            std::exchange(deleter, nullptr)(previous);
        }
    }

private:
    using Deleter = void (*)(T*);

    template <typename U>
    static void destroy(T* p) {
        delete static_cast<U*>(p);
    }

    T* object = nullptr;
    Deleter deleter = nullptr; // set together with object
};
