// The system's words for a failure, as UTF-8 whatever the code page: on Windows through
// FormatMessageW, since the C++ library's message of a Windows error is text in the ANSI code page.
// Shared by the store, corvanhost and highwater-history.
#pragma once

#include <string>
#include <system_error>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string_view>

#include "Utf8.h"

// The words for a Windows error code, without the line end Windows puts after them.
inline std::string systemMessage(unsigned long error) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring_view message(buffer, length);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
    message.remove_suffix(1);
  std::string text = message.empty() ? "error " + std::to_string(error) : utf8FromUtf16(message);
  LocalFree(buffer);
  return text;
}
#endif

// The words for `error`: a Windows error's from the system, anything else's from the C++ library.
inline std::string errorText(const std::error_code& error) {
#if defined(_WIN32)
  if (error.category() == std::system_category()) return systemMessage(static_cast<unsigned long>(error.value()));
#endif
  return error.message();
}
