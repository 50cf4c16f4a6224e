#include "cli/result_tables.hpp"

#include "format/fortran_format.hpp"
#include "model/channels.hpp"

namespace shf::cli {

std::string level_column_label(int channel) {
  const ChannelTable ch = channel_table(kMaxChannels);
  const char letter = static_cast<char>(orbital_letter(ch.l(channel)) - 'a' + 'A');
  return letter + std::to_string(ch.jm(channel) - 1) + "2";
}

std::string level_heading(int nlj) {
  // Each label ends three columns before the end of its 16-column field.
  std::string heading;
  for (int k = 1; k <= nlj; ++k) {
    const std::string label = level_column_label(k);
    heading += std::string(13 - label.size(), ' ') + label + "   ";
  }
  if (heading.empty()) heading = " ";
  heading[0] = '#';
  return heading;
}

std::vector<std::string> level_and_energy_lines(int ndim, int nlj,
                                                const std::function<double(int, int, int)>& esp, double ehf,
                                                double er, int A) {
  const std::string heading = level_heading(nlj);
  std::vector<std::string> out;
  const char* titles[2] = {"# Proton single-particle levels", "# Neutron single-particle levels"};
  for (int iso = 1; iso <= 2; ++iso) {
    out.push_back(titles[iso - 1]);
    out.push_back(heading);
    for (int i = 1; i <= ndim; ++i) {
      std::string line = "# ";
      for (int k = 1; k <= nlj; ++k) line += fmt::f(16, 10, esp(i, k, iso));
      out.push_back(line);
    }
    out.push_back("# ");
  }
  out.push_back("# Ground state energy");
  out.push_back("#            E_HF          E_R");
  const double etot = ehf + er;
  out.push_back("# Egr =" + fmt::f(14, 8, ehf) + fmt::f(15, 8, er) + " = " + fmt::f(14, 8, etot) + " [MeV]," +
                "  E/A = " + fmt::f(12, 8, etot / A) + " [MeV]");
  out.push_back("# ");
  out.push_back(std::string("#      r [fm]   ") + "   rho_p(r)       rho_n(r)        rho(r)    " +
                "     Up(r)         Un(r)         Up(r)    " + "     Wp(r)         Wn(r)   " +
                "     M*p(r)        M*n(r)");
  return out;
}

std::string radial_row_line(double r, const RadialRow& row) {
  return fmt::f(14, 8, r) + fmt::e(15, 7, 2, row.rho_p) + fmt::e(15, 7, 2, row.rho_n) + fmt::e(15, 7, 2, row.rho) +
         fmt::f(14, 8, row.up_c) + fmt::f(14, 8, row.un) + fmt::f(14, 8, row.up) + fmt::f(14, 8, row.wp) +
         fmt::f(14, 8, row.wn) + fmt::f(14, 8, row.mp) + fmt::f(14, 8, row.mn);
}

}  // namespace shf::cli
