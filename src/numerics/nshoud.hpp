#pragma once
// Eigenvalues and eigenvectors of a real symmetric matrix: Householder
// reduction to tridiagonal form, root-free QR for the eigenvalues (Sturm
// bisection when only a few of many are wanted), inverse iteration with
// reorthogonalisation inside clusters, back-transformation.

namespace shf {

// a    : nm x n, column-major, element (i,j) at a[(i-1)+(j-1)*nm]. Only the
//        upper triangle is read; on return it holds the Householder data
//        (row k right of the diagonal: vector u of step k; a(k,k) = H_k).
// nm   : leading dimension of a and vec.     n : order of the matrix.
// nev  : number of eigenvalues wanted (1 ... n).
// nvec : number of eigenvectors wanted (0 ... nev).
// eps  : relative tolerance, 0 < eps <= 1.
// order: < 0 ascending eigenvalues, >= 0 descending.
// eig  : n values; the eigenvalues, sorted (all n when n <= 8*nev, else the
//        first nev: the nev lowest for order <= 0, the nev highest otherwise).
// vec  : nm x nvec; column j is the unit eigenvector of eig[j-1].
// ierr : 0 on success; 300 on invalid arguments (nothing touched), a zero
//        matrix, or a QR iteration that fails to converge.
// e, w1 ... w5 : work arrays of n values each.
// Allocates nothing and keeps no state; safe to call concurrently on
// distinct arguments.
void nshoud(double* a, int nm, int n, int nev, int nvec, double eps, int order,
            double* eig, double* vec, int& ierr, double* e, double* w1, double* w2,
            double* w3, double* w4, double* w5);

}  // namespace shf
