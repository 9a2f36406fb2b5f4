// Filled in by the basADOFG work.
