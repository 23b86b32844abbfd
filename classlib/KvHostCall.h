#pragma once
// The edge to a host built with another compiler: no exception may unwind into it. Every
// operation the host calls runs its body through KvHostCall, which turns whatever the library
// throws into the operation's failure answer.
#include <windows.h>

#include <type_traits>
#include <utility>

// Inside a catch block only: releases the exception being handled and gives its HRESULT
// (E_OUTOFMEMORY for exhausted memory, E_INVALIDARG for an invalid argument, else E_FAIL).
HRESULT KvHResultOfCaughtException() noexcept;

// The body's HRESULT (S_OK for a body without a result), or the caught exception's.
template <class Body>
HRESULT KvHostCall(Body&& body) noexcept
{
    try {
        if constexpr (std::is_void_v<decltype(std::forward<Body>(body)())>) {
            std::forward<Body>(body)();
            return S_OK;
        } else {
            return std::forward<Body>(body)();
        }
    } catch (...) {
        return KvHResultOfCaughtException();
    }
}

// The body's result, or onFailure (FALSE, 0, NULL) when it threw.
template <class Result, class Body>
Result KvHostCall(Result onFailure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        KvHResultOfCaughtException();
        return onFailure;
    }
}
