#include "driver/set_inirhox.hpp"

#include "driver/stop.hpp"

namespace shf {

namespace {

bool fits(const std::vector<Orbital>& orbitals, int nlj, int ndim) {
  for (const Orbital& o : orbitals)
    if (o.channel > nlj || o.nodes + 1 > ndim) return false;
  return true;
}

}  // namespace

void set_inirhox(const std::string& name, int nlj, int ndim, Array3& occ_p, Array3& occ_n, int& A) {
  occ_p.fill(0.0);
  occ_n.fill(0.0);
  const std::optional<Nucleus> row = find_nucleus(name);
  // A row that cannot be stored in the matrices is refused like an unknown name.
  if (!row || !fits(row->protons, nlj, ndim) || !fits(row->neutrons, nlj, ndim))
    fatal_message("Wrong input in set_IniRhox.");
  for (const Orbital& o : row->protons) occ_p(o.nodes + 1, o.nodes + 1, o.channel) = 1.0;
  for (const Orbital& o : row->neutrons) occ_n(o.nodes + 1, o.nodes + 1, o.channel) = 1.0;
  A = row->A;
}

}  // namespace shf
