// Filled in by the OrderFile work.
