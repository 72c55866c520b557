#pragma once

#include <glib-object.h>

#include <utility>

// Owns one reference to a GObject (libatspi hands out new references).
template <class T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns.
    static GObjectPtr adopt(T *object) { return GObjectPtr(object); }
    // Adds a reference of its own.
    static GObjectPtr share(T *object) { return GObjectPtr(object ? static_cast<T *>(g_object_ref(object)) : nullptr); }

    GObjectPtr(const GObjectPtr &other) : m_object(other.m_object) { if (m_object) g_object_ref(m_object); }
    GObjectPtr(GObjectPtr &&other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr &operator=(GObjectPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~GObjectPtr()
    {
        if (m_object)
            g_object_unref(m_object);
    }

    T *get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    explicit GObjectPtr(T *object) : m_object(object) {}
    T *m_object = nullptr;
};
