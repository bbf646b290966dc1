#pragma once

#include <exception>
#include <string>

/// The text of the exception that `operation` throws; empty when it throws none.
template <typename Operation>
std::string failureOf(Operation operation)
{
    try {
        operation();
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
}
