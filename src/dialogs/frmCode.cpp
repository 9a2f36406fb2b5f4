// Filled in by the frmCode work.
