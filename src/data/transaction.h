#pragma once

class Database;

// All writes of one user action: committed together, or rolled back when the guard is left
// without commit() (an exception on the way out included). Inside another transaction it is a
// savepoint: its writes become part of the outer one, and leaving it without commit() undoes only
// them.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_done = false;
    bool m_nested = false;
};
