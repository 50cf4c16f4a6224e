#pragma once
// Eigenvalues and eigenvectors of a real symmetric matrix: Householder
// reduction to tridiagonal form, root-free QR for the eigenvalues (Sturm
// bisection when only a few of many are wanted), inverse iteration with
// reorthogonalisation inside clusters, back-transformation.

namespace shf {

struct EigenRequest {
  int values;   // eigenvalues wanted (1 ... n)
  int vectors;  // eigenvectors wanted (0 ... values)
  double eps;   // relative tolerance, 0 < eps <= 1
  int order;    // < 0 ascending eigenvalues, >= 0 descending
};

// a      : nm x n, column-major, element (i,j) at a[(i-1)+(j-1)*nm]. Only the
//          upper triangle is read; on return it holds the Householder data
//          (row k right of the diagonal: vector u of step k; a(k,k) = H_k).
// nm     : leading dimension of a and vec.     n : order of the matrix.
// eig    : n values; the eigenvalues, sorted (all n when n <= 8*values, else
//          the first `values`: the lowest for order <= 0, the highest
//          otherwise).
// vec    : nm x vectors; column j is the unit eigenvector of eig[j-1].
// scratch: 6 n values of work space.
// Returns 0 on success; 300 on invalid arguments (nothing touched), a zero
// matrix, or a QR iteration that fails to converge. Allocates nothing and
// keeps no state; safe to call concurrently on distinct arguments.
int symmetric_eigen(double* a, int nm, int n, const EigenRequest& request, double* eig, double* vec,
                    double* scratch);

}  // namespace shf
