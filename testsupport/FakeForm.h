#pragma once
// For tests of what holds hosted windows (the open-window registry, the main window): a window's
// interface that answers as a quiet hosted window does, keeps its name and caption and records where
// it was placed. A test overrides what its case watches.

#include "FormInformation.h"

#include <QString>

namespace belq::test {

class FakeForm : public IFormInformation {
public:
    FakeForm(QString name, QString caption) : name_(std::move(name)), caption_(std::move(caption)) {}
    int left = -1, top = -1;
    int style = 0;  // what GetFormStyle answers

    HResult SetParam(int, const Variant&) override { return kSOk; }
    HResult BringToFront() override { return kSOk; }
    HResult GetAvailable(bool& a) override {
        a = true;
        return kSOk;
    }
    HResult Close() override { return kSOk; }
    HResult Show() override { return kSOk; }
    HResult GetName(QString& n) override {
        n = name_;
        return kSOk;
    }
    HResult Maximize() override { return kSOk; }
    HResult Minimize() override { return kSOk; }
    HResult SetCaption(const QString& c) override {
        caption_ = c;
        return kSOk;
    }
    HResult SetLeft(int l) override {
        left = l;
        return kSOk;
    }
    HResult SetTop(int t) override {
        top = t;
        return kSOk;
    }
    HResult SetHeight(int) override { return kSOk; }
    HResult SetWidth(int) override { return kSOk; }
    HResult GetFormStyle(int& s) override {
        s = style;
        return kSOk;
    }
    HResult GetCaption(QString& c) override {
        c = caption_;
        return kSOk;
    }
    HResult BeforeShow() override { return kSOk; }
    HResult SetAlignClient() override { return kSOk; }

protected:
    QString name_, caption_;
};

}  // namespace belq::test
