// Filled in by the GridReport work.
