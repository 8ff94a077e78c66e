namespace belq::money {

// The money bill windows' openers.
void registerBills() {}

}  // namespace belq::money
