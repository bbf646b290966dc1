#include "core/safe_bytes.h"

#include "platform/memory.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

safe_bytes::safe_bytes(size_t zeroCount)
    : m_owned(std::make_unique<uint8_t[]>(zeroCount))
    , m_size(zeroCount)
    , m_capacity(zeroCount)
{
}

safe_bytes::safe_bytes(ByteView source)
    : safe_bytes(source.size())
{
    std::ranges::copy(source, m_owned.get());
}

safe_bytes::safe_bytes(const uint8_t* source, size_t size)
    : safe_bytes(ByteView(source, size))
{
}

safe_bytes safe_bytes::borrow(ByteView source)
{
    safe_bytes view;
    view.m_borrowed = source.data();
    view.m_size = source.size();
    return view;
}

safe_bytes::safe_bytes(const safe_bytes& other)
    : safe_bytes(other.data(), other.size())
{
}

safe_bytes::safe_bytes(safe_bytes&& other) noexcept
{
    swap(other);
}

safe_bytes& safe_bytes::operator=(safe_bytes other) noexcept
{
    swap(other);
    return *this;
}

safe_bytes::~safe_bytes()
{
    platform::wipeMemory(m_owned.get(), m_capacity);
}

uint8_t* safe_bytes::data()
{
    if (isBorrowed())
        moveToOwnedBuffer(m_size);
    return m_owned.get();
}

void safe_bytes::resize(size_t size)
{
    if (isBorrowed())
        moveToOwnedBuffer(size);
    else if (size > m_capacity)
        moveToOwnedBuffer(std::max(size, 2 * m_capacity));
    else if (size < m_size)
        platform::wipeMemory(m_owned.get() + size, m_size - size);
    m_size = size;
}

void safe_bytes::insert(size_t position, ByteView source)
{
    if (position > m_size)
        throw std::out_of_range("insert position is beyond the end");

    const safe_bytes inserted(source); // the source may lie inside this buffer
    const size_t oldSize = m_size;
    resize(oldSize + inserted.size());
    std::copy_backward(begin() + position, begin() + oldSize, end());
    std::ranges::copy(inserted, begin() + position);
}

bool safe_bytes::operator==(const safe_bytes& other) const
{
    if (m_size != other.m_size)
        return false;
    uint8_t difference = 0;
    for (size_t i = 0; i < m_size; ++i)
        difference |= (*this)[i] ^ other[i];
    return difference == 0;
}

void safe_bytes::swap(safe_bytes& other) noexcept
{
    std::swap(m_owned, other.m_owned);
    std::swap(m_borrowed, other.m_borrowed);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
}

void safe_bytes::moveToOwnedBuffer(size_t capacity)
{
    safe_bytes owned(capacity);
    owned.m_size = std::min(m_size, capacity);
    std::copy_n(std::as_const(*this).data(), owned.m_size, owned.m_owned.get());
    swap(owned);
}
