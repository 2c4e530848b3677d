// What the start-up tests' host and their fixture library share: the library's exports, and two
// interfaces that one object of the library implements, as a plug-in does.
#pragma once

// Defined by the program that loads the library: the library tells it what its start-up does.
using RecordEvent = void (*)(const char* event);
inline constexpr const char* kRecordEventName = "recordStartupEvent";

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual const char* name() const = 0;
};

class Settings {
 public:
  virtual ~Settings() = default;
  virtual int value() const = 0;
};

// The library's exports, undecorated (extern "C"), some of which throw.
using MakePlugin = Plugin* (*)();
using DestroyPlugin = void (*)(Plugin*);
using TouchLocalStatic = void (*)();
using SharedInstance = const void* (*)();
using Constructions = int (*)();
using ThrowFromLibrary = void (*)();
// Calls `callback`; the what() of the exception it threw, or "" when it threw none.
using CatchFromHost = const char* (*)(void (*callback)());
// Whether an allocation too large to succeed threw std::bad_alloc.
using AllocateTooMuch = bool (*)();
