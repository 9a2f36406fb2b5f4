// Filled in by the frmFgDate work.
