// Filled in by the SalesSummaries work.
