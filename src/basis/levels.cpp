#include "basis/levels.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "numerics/parallel.hpp"
#include "numerics/nshoud.hpp"

namespace shf {

namespace {

// Storage of one channel's eigenproblem.
struct EigenWork {
  explicit EigenWork(int n)
      : h(static_cast<std::size_t>(n) * n), vec(static_cast<std::size_t>(n) * n), eig(n), e(n), w1(n), w2(n),
        w3(n), w4(n), w5(n) {}
  std::vector<double> h, vec, eig, e, w1, w2, w3, w4, w5;
};

// Fills H = T + V of channel k column by column, stopping at the first NaN,
// and solves it: all eigenvalues ascending, all eigenvectors.
void solve_channel(int ndim, const Array3& t, const Array3& v, int k, EigenWork& ws, const char* who,
                   const char* failed) {
  for (int c = 1; c <= ndim; ++c) {
    for (int r = 1; r <= ndim; ++r) {
      const double h = t(r, c, k) + v(r, c, k);
      if (std::isnan(h))
        throw Error(ErrorKind::NotANumber, {MessageLine::values().text(who).integer(r).integer(c).integer(k).real(h)});
      ws.h[(r - 1) + (c - 1) * ndim] = h;
    }
  }
  int ierr = 0;
  nshoud(ws.h.data(), ndim, ndim, ndim, ndim, 1.0e-15, -1, ws.eig.data(), ws.vec.data(), ierr, ws.e.data(),
         ws.w1.data(), ws.w2.data(), ws.w3.data(), ws.w4.data(), ws.w5.data());
  if (ierr != 0) throw Error(ErrorKind::EigensolverFailed, failed);
}

// Runs channel_work(isospin, k, ws) for every isospin and channel, one work
// unit each (protons first, channels in order), on a team of threads.
template <typename ChannelWork>
void each_channel(const ThreadPolicy& threads, int nlj, int ndim, ChannelWork&& channel_work) {
  // Terms of the eigensolver, about 20 ndim^3 per channel and isospin.
  const double work = 2.0 * nlj * 20.0 * ndim * ndim * ndim;
  const int units = 2 * nlj;
  WorkUnits held(static_cast<std::size_t>(units));
#pragma omp parallel num_threads(threads.team(kWidestTeam, work))
  {
    std::optional<EigenWork> ws;
#pragma omp for schedule(dynamic, 1)
    for (int u = 0; u < units; ++u) {
      held.run(static_cast<std::size_t>(u), [&](Warnings&) {
        if (!ws) ws.emplace(ndim);
        channel_work(u / nlj + 1, u % nlj + 1, *ws);
      });
    }
  }
  held.finish(nullptr);
}

}  // namespace

void splevel(const ThreadPolicy& threads, int nlj, int ndim, const Array3& tkin_p, const Array3& tkin_n,
             const Array3& vmat_p, const Array3& vmat_n, Array2& esp_p, Array3& coef_p, Array2& esp_n,
             Array3& coef_n) {
  if (ndim == 1) {
    for (int k = 1; k <= nlj; ++k) {
      esp_p(1, k) = tkin_p(1, 1, k) + vmat_p(1, 1, k);
      coef_p(1, 1, k) = 1.0;
      esp_n(1, k) = tkin_n(1, 1, k) + vmat_n(1, 1, k);
      coef_n(1, 1, k) = 1.0;
    }
    return;
  }
  each_channel(threads, nlj, ndim, [&](int iso, int k, EigenWork& ws) {
    const Array3& t = iso == 1 ? tkin_p : tkin_n;
    const Array3& v = iso == 1 ? vmat_p : vmat_n;
    Array2& esp = iso == 1 ? esp_p : esp_n;
    Array3& coef = iso == 1 ? coef_p : coef_n;
    solve_channel(ndim, t, v, k, ws, "NaN is detected in splevel", "NSHOUD is failed in splevel.");
    for (int i = 1; i <= ndim; ++i) {
      esp(i, k) = ws.eig[i - 1];
      for (int mu = 1; mu <= ndim; ++mu) coef(mu, i, k) = ws.vec[(mu - 1) + (i - 1) * ndim];
    }
  });
}

namespace {

// D <- (1 - eta) D + eta (t / n_occ) sum_{m <= n_occ} v_m v_m^T for channel k,
// with vec(r, m) component r of the eigenvector of level m.
template <typename Vector>
void mix_channel(int ndim, int k, double eta, Vector&& vec, Array3& rho) {
  double tr = 0.0;
  for (int i = 1; i <= ndim; ++i) tr += rho(i, i, k);
  const int nocc = static_cast<int>(std::ceil(tr - 0.001));
  for (int c = 1; c <= ndim; ++c) {
    for (int r = 1; r <= ndim; ++r) {
      double d = (1.0 - eta) * rho(r, c, k);
      for (int m = 1; m <= nocc; ++m) d = d + vec(r, m) * vec(c, m) * tr / nocc * eta;
      rho(r, c, k) = d;
    }
  }
}

}  // namespace

void updaterho(const ThreadPolicy& threads, int nlj, int ndim, const Array3& tkin_p, const Array3& tkin_n,
               const Array3& vmat_p, const Array3& vmat_n, double eta, Array3& rhomat_p, Array3& rhomat_n) {
  if (ndim == 1) return;
  each_channel(threads, nlj, ndim, [&](int iso, int k, EigenWork& ws) {
    const Array3& t = iso == 1 ? tkin_p : tkin_n;
    const Array3& v = iso == 1 ? vmat_p : vmat_n;
    solve_channel(ndim, t, v, k, ws, "NaN is detected in updaterho.", "NSHOUD is failed in updaterho.");
    mix_channel(ndim, k, eta, [&](int r, int m) { return ws.vec[(r - 1) + (m - 1) * ndim]; },
                iso == 1 ? rhomat_p : rhomat_n);
  });
}

void updaterho_from_levels(int nlj, int ndim, const Array3& coef_p, const Array3& coef_n, double eta,
                           Array3& rhomat_p, Array3& rhomat_n) {
  if (ndim == 1) return;
  for (int iso = 1; iso <= 2; ++iso) {
    const Array3& coef = iso == 1 ? coef_p : coef_n;
    for (int k = 1; k <= nlj; ++k)
      mix_channel(ndim, k, eta, [&](int r, int m) { return coef(r, m, k); }, iso == 1 ? rhomat_p : rhomat_n);
  }
}

}  // namespace shf
