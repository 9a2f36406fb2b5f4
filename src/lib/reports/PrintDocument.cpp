// Filled in by the PrintDocument work.
