#pragma once

/// Owns one of the library's C structures from its `_init` call to its `_free` call, which also wipes it.
template <typename Context, void (*Init)(Context*), void (*Free)(Context*)>
class MbedtlsContext {
public:
    MbedtlsContext() { Init(&m_context); }
    ~MbedtlsContext() { Free(&m_context); }
    MbedtlsContext(const MbedtlsContext&) = delete;
    MbedtlsContext& operator=(const MbedtlsContext&) = delete;

    Context* get() { return &m_context; }
    const Context* get() const { return &m_context; }
    Context* operator->() { return &m_context; }
    const Context* operator->() const { return &m_context; }

private:
    Context m_context;
};
