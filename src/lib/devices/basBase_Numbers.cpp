// Filled in by the basBase_Numbers work.
