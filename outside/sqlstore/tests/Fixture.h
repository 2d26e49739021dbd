/*
 * Gives each test a store of its own to open through open(), and lets it check the outcome through
 * count() and the recorded errors.
 */
#pragma once
// A database in a fresh folder, opened with the given schema, that records
// every error it reports.

#include "sqlstore/Database.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DatabaseFixture : public ::testing::Test {
protected:
    sqlstore::Options options(const std::string &schema = {})
    {
        sqlstore::Options o(dir.file("store.db"));
        o.schema = schema;
        o.onError = [this](int code, const std::string &message) {
            std::lock_guard<std::mutex> lock(errorsMutex);
            errors.push_back(std::to_string(code) + " " + message);
        };
        return o;
    }

    sqlstore::Database &open(const std::string &schema, sqlstore::Options o = {})
    {
        // Options without a path mean the caller passed none, so schema is used. With options
        // given, schema is ignored and must already be in them, hence calls such as open({}, o).
        if (o.path.empty())
            o = options(schema);
        db = std::make_unique<sqlstore::Database>(std::move(o));
        EXPECT_EQ(db->open(), sqlstore::OpenResult::Created);
        return *db;
    }

    std::int64_t count(const std::string &table)
    {
        auto tx = db->read();
        auto st = tx.query("SELECT count(*) FROM " + table);
        // -1 tells a failed query from an empty table, which gives 0.
        return st.next() ? st.get<std::int64_t>(0) : -1;
    }

    // Declared before db, so it is destroyed after it.
    testsupport::TempDir dir;
    std::unique_ptr<sqlstore::Database> db;
    std::mutex errorsMutex;
    std::vector<std::string> errors;
};
