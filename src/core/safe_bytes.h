#pragma once

#include "core/bytes.h"

#include <QMetaType>

#include <memory>

/// Bytes of a password or key. Whatever it owns is overwritten with zeros before it is dropped or moved.
/// It can also borrow somebody else's bytes; those are never changed, but copied before the first write.
class safe_bytes {
public:
    using value_type = uint8_t;

    safe_bytes() = default;
    explicit safe_bytes(size_t zeroCount);
    explicit safe_bytes(ByteView source);
    safe_bytes(const uint8_t* source, size_t size);
    static safe_bytes borrow(ByteView source);

    safe_bytes(const safe_bytes& other);
    safe_bytes(safe_bytes&& other) noexcept;
    safe_bytes& operator=(safe_bytes other) noexcept;
    ~safe_bytes();

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool isBorrowed() const { return m_borrowed != nullptr; }

    const uint8_t* data() const { return isBorrowed() ? m_borrowed : m_owned.get(); }
    uint8_t* data();
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + m_size; }
    uint8_t* begin() { return data(); }
    uint8_t* end() { return data() + m_size; }
    uint8_t operator[](size_t index) const { return data()[index]; }
    uint8_t& operator[](size_t index) { return data()[index]; }

    void clear() { resize(0); }
    /// Grows with zeros.
    void resize(size_t size);
    /// Throws std::out_of_range for a position beyond the end.
    void insert(size_t position, ByteView source);
    void append(ByteView source) { insert(m_size, source); }
    void push_back(uint8_t byte) { append({&byte, 1}); }

    /// Takes the same time wherever two buffers of one size differ.
    bool operator==(const safe_bytes& other) const;

private:
    void swap(safe_bytes& other) noexcept;
    void moveToOwnedBuffer(size_t capacity);

    std::unique_ptr<uint8_t[]> m_owned;
    const uint8_t* m_borrowed = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0; ///< of m_owned, which holds zeros beyond m_size
};

Q_DECLARE_METATYPE(safe_bytes)
