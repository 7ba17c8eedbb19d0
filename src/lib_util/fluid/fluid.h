// Refrigerants: the phase of a fluid, and the correspondence between a
// refrigerant's name and the file of its definition in a fluid-property
// library (".FLD" for pure and pseudo-pure fluids, ".MIX" for predefined
// blends). Names are matched exactly, case included ("R134a" is a name,
// "R134A" is not).
//
// NameCorrespondence is built once, before main runs (and on first use,
// whichever comes first), and never changes: safe to read from any thread.
#pragma once

#include <map>
#include <string>

namespace fluid {

enum Phase : int {
  LIQUIDE = 0,
  VAPEUR = 1,
};

// Refrigerant name -> definition file name (93 entries).
const std::map<std::string, std::string>& NameCorrespondence();

}  // namespace fluid
