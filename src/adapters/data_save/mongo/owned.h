// How the handles of mongo/ own what the driver gives them, so that none of
// them writes its own destructor and moves:
// - DriverPtr<T, Destroy>: a driver object reached through a pointer, freed by
//   the driver's destroy function (a std::unique_ptr with it as deleter);
// - Owned<Traits>: a value kept in place, where no such pointer fits (a bson_t
//   stored inline, a client that goes back to its pool), freed and moved as
//   its Traits say.
// Both are move-only; a moved-from one holds nothing and frees nothing.
#pragma once

#include <memory>

namespace data_save::mongo {

// Calls the driver's destroy function; unique_ptr never calls it with null.
template <class T, void (*Destroy)(T*)>
struct DriverDelete {
  void operator()(T* p) const { Destroy(p); }
};

template <class T, void (*Destroy)(T*)>
using DriverPtr = std::unique_ptr<T, DriverDelete<T, Destroy>>;

// A move-only owner of a Traits::Value kept in place. Traits gives:
//   using Value = ...;  // default-constructible
//   static void Init(Value& v);               // v, freshly constructed, made empty
//   static void Free(Value& v);               // releases what v holds
//   static void Steal(Value& to, Value& from);
//     // `to` (freshly constructed or freed) takes what `from` holds and
//     // `from` is left empty, so that freeing it releases nothing
template <class Traits>
class Owned {
 public:
  using Value = typename Traits::Value;

  Owned() { Traits::Init(value_); }
  ~Owned() { Traits::Free(value_); }
  Owned(Owned&& o) noexcept { Traits::Steal(value_, o.value_); }
  Owned& operator=(Owned&& o) noexcept {
    if (this != &o) {
      Traits::Free(value_);
      Traits::Steal(value_, o.value_);
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  Value& get() { return value_; }
  const Value& get() const { return value_; }

 private:
  Value value_;
};

}  // namespace data_save::mongo
