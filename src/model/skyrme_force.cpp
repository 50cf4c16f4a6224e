#include "model/skyrme_force.hpp"

namespace shf {

namespace {

//                              alpha       t0         t1        t2        t3       x0      x1      x2     x3     W0
constexpr SkyrmeForce kForces[] = {
    {"SI", {1.0, -1057.3, 235.9, -100.0, 14463.5, 0.56, 0.0, 0.0, 1.0, 120.0}},
    {"SII", {1.0, -1169.9, 585.6, -27.1, 9331.1, 0.34, 0.0, 0.0, 1.0, 105.0}},
    {"SIII", {1.0, -1128.75, 395.0, -95.0, 14000.0, 0.45, 0.0, 0.0, 1.0, 120.0}},
    {"SLy4", {1.0 / 6.0, -2488.91, 486.818, -546.395, 13777.0, 0.834, -0.344, -1.0, 1.354, 123.0}},
    {"SkMs", {1.0 / 6.0, -2645.0, 410.0, -135.0, 15595.0, 0.09, 0.0, 0.0, 0.0, 130.0}},
    {"T", {1.0 / 3.0, -1788.9, 301.5, 502.5, 12764.0, 0.353, -2.5, -1.7, 0.475, 130.0}},
    {"LQCD_K13840",
     {1.0 / 6.0, -1029.1285701330166, -46.96765120330295, 0.0, 5739.378637356993, 0.14098524559928963,
      0.2870698051664302, 0.0, 0.05514741592722829, 0.0}},
};

}  // namespace

std::span<const SkyrmeForce> skyrme_forces() { return kForces; }

const SkyrmeForce* find_skyrme_force(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  name = (end == std::string_view::npos) ? std::string_view() : name.substr(0, end + 1);
  for (const SkyrmeForce& f : kForces)
    if (name == f.name) return &f;
  return nullptr;
}

}  // namespace shf
