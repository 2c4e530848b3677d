// A library built with the msvc-abi start-up code, whose static objects tell the program that
// loads it when they are made and when they go. Built twice: as it is, and with FIXTURE_THROWS,
// where its second static object throws from its constructor.
#include <windows.h>

#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "StartupInterface.h"

#define FIXTURE_EXPORT extern "C" __declspec(dllexport)

namespace {

void record(const char* event) {
  static const auto recordEvent =
      reinterpret_cast<RecordEvent>(GetProcAddress(GetModuleHandleW(nullptr), kRecordEventName));
  if (recordEvent) recordEvent(event);
}

struct Announced {
  const char* made;
  const char* gone;
  Announced(const char* madeEvent, const char* goneEvent, bool throws = false) : made(madeEvent), gone(goneEvent) {
    if (throws) {
      record("B throws");
      throw std::runtime_error("B cannot be made");
    }
    record(made);
  }
  ~Announced() { record(gone); }
};

#if defined(FIXTURE_THROWS)
constexpr bool kSecondThrows = true;
#else
constexpr bool kSecondThrows = false;
#endif

Announced first("A made", "A gone");
Announced second("B made", "B gone", kSecondThrows);
Announced third("C made", "C gone");

int constructions = 0;

// Made slowly, so that threads that ask at once meet while it is being made.
struct Slow {
  Slow() {
    ++constructions;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
};

class Both : public Plugin, public Settings {
 public:
  const char* name() const override { return "both"; }
  int value() const override { return 42; }
};

}  // namespace

FIXTURE_EXPORT void touchLocalStatic() { static Announced local("L made", "L gone"); }

FIXTURE_EXPORT const void* sharedInstance() {
  static Slow shared;
  return &shared;
}

FIXTURE_EXPORT int constructionCount() { return constructions; }

FIXTURE_EXPORT Plugin* makePlugin() { return new Both; }
FIXTURE_EXPORT void destroyPlugin(Plugin* plugin) { delete plugin; }

FIXTURE_EXPORT void throwFromLibrary() { throw std::runtime_error("from the library"); }

FIXTURE_EXPORT const char* catchFromHost(void (*callback)()) {
  static std::string caught;
  caught.clear();
  try {
    callback();
  } catch (const std::exception& error) {
    caught = error.what();
  }
  return caught.c_str();
}

FIXTURE_EXPORT bool allocateTooMuch() {
  try {
    void* block = ::operator new(SIZE_MAX / 2);
    ::operator delete(block);
    return false;
  } catch (const std::bad_alloc&) {
    return true;
  }
}
