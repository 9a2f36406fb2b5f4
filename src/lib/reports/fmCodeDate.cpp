// Filled in by the fmCodeDate work.
