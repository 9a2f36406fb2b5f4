// Filled in by the frmPrint work.
