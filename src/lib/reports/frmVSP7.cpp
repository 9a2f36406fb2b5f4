// Filled in by the frmVSP7 work.
