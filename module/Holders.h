// Holders for what the library owns across more than a few lines: each releases what it holds
// when it is replaced or goes out of scope, so no path can forget to.
#pragma once

#include "../platform/win32.h"

// A block of COM task memory, freed with CoTaskMemFree.
template <class T>
class TaskMemory {
 public:
  TaskMemory() = default;
  explicit TaskMemory(T* block) : block_(block) {}
  ~TaskMemory() { CoTaskMemFree(block_); }
  TaskMemory(const TaskMemory&) = delete;
  TaskMemory& operator=(const TaskMemory&) = delete;

  T* get() const { return block_; }
  // Frees the block held and takes `block` in its place.
  void reset(T* block = nullptr) {
    if (block_ != block) CoTaskMemFree(block_);
    block_ = block;
  }
  // Hands the block over: the caller frees it from now on.
  T* release() {
    T* block = block_;
    block_ = nullptr;
    return block;
  }

 private:
  T* block_ = nullptr;
};

// One reference to a COM interface, released when the holder lets go of it.
template <class T>
class InterfacePtr {
 public:
  InterfacePtr() = default;
  ~InterfacePtr() { reset(); }
  InterfacePtr(const InterfacePtr&) = delete;
  InterfacePtr& operator=(const InterfacePtr&) = delete;

  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // Releases the reference held; the holder is empty afterwards.
  void reset() {
    if (pointer_) pointer_->Release();
    pointer_ = nullptr;
  }
  // For out parameters: releases what is held and gives the address to fill.
  T** put() {
    reset();
    return &pointer_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

 private:
  T* pointer_ = nullptr;
};
