/*
 * Dispatches on the kind an IDevice holds and hands the work to that record's own conversion. Each
 * function visits the variant with a generic lambda whose branches are chosen at compile time, so
 * the empty state never reaches a record call.
 */
#include "entities/idevice.h"

#include <nlohmann/json.hpp>
#include <type_traits>

namespace entities {

const Device* HeadOf(const IDevice& d) {
  return std::visit(
      [](const auto& rec) -> const Device* {
        using T = std::decay_t<decltype(rec)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, Device>) {
          return &rec;
        } else {
          // Every remaining kind must have a member named Device; a new variant alternative
          // without one fails to compile here.
          return &rec.Device;
        }
      },
      d.value());
}

lib_util::Error ToBson(const IDevice& d, bson_t* out) {
  return std::visit(
      [out](const auto& rec) -> lib_util::Error {
        if constexpr (std::is_same_v<std::decay_t<decltype(rec)>, std::monostate>) {
          return {};
        } else {
          return lib_util::record::ToBson(rec, out);
        }
      },
      d.value());
}

nlohmann::ordered_json ToJson(const IDevice& d) {
  return std::visit(
      [](const auto& rec) -> nlohmann::ordered_json {
        if constexpr (std::is_same_v<std::decay_t<decltype(rec)>, std::monostate>) {
          return nullptr;
        } else {
          return lib_util::record::ToJson(rec);
        }
      },
      d.value());
}

std::string LogText(const IDevice& d, bool plus) {
  return std::visit(
      [plus](const auto& rec) -> std::string {
        if constexpr (std::is_same_v<std::decay_t<decltype(rec)>, std::monostate>) {
          return "<nil>";
        } else {
          // Must resolve to the record's own overload: each kind converts implicitly to IDevice,
          // so without a better match this call would re-enter this function endlessly.
          return LogText(rec, plus);
        }
      },
      d.value());
}

}  // namespace entities
