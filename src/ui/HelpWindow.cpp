#include "ui/HelpWindow.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <filesystem>

#include "import/TextItems.h"
#include "lapdata/Errors.h"
#include "lapdata/ProgramState.h"
#include "lapdata/Prompts.h"
#include "lapdata/Windows1252.h"
#include "ui/WindowLook.h"

namespace kestrion {

namespace {

// More help text than anyone reads; a larger file is cut here rather than freezing the start.
constexpr std::size_t kHelpTextLimit = 4u << 20;

QString DecodeHelpText(const std::string& bytes)
{
    // Current editors write UTF-8; older help files are Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError())
        text = QString::fromStdString(Windows1252ToUtf8(bytes));
    // A carriage return, a line feed or both end a line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

HelpWindow::HelpWindow(ProgramState& state, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_state(state),
      m_prompts(prompts)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Kestrionr Ver 1.1 - Help"));
    ApplyWindowLook(this);
    // 435 by 418 outside, with the frame and the title bar of a usual desktop.
    resize(435 - 8, 418 - 27);
    move(203, 126);

    auto* titleLabel = new QLabel(QStringLiteral("Kestrion Help"), this);
    titleLabel->setObjectName(QStringLiteral("TitleLabel"));
    SetTextColor(titleLabel, QColor(255, 255, 0));
    SetBold(titleLabel, 12);
    titleLabel->setGeometry(141, 16, titleLabel->sizeHint().width(), 20);

    m_helpText = new QPlainTextEdit(this);
    m_helpText->setObjectName(QStringLiteral("HelpText"));
    m_helpText->setGeometry(2, 45, 420, 287);
    m_helpText->setReadOnly(true);
    m_helpText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_helpText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_helpText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_helpText->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    closeButton->setGeometry(179, 360, 75, 25);
    connect(closeButton, &QPushButton::clicked, this, &HelpWindow::CloseButtonClick);
    setTabOrder(m_helpText, closeButton);
    m_helpText->setAccessibleName(QStringLiteral("Help text"));
    HideOnKeys(this, {QKeySequence(Qt::Key_Escape)});

    ReadHelpText();
}

void HelpWindow::showEvent(QShowEvent* event)
{
    // Laying out a long text costs more than the rest of the window; the first frame of the
    // program does not show it.
    if (!m_textLaidOut) {
        m_helpText->setPlainText(m_text);
        m_text.clear();
        m_textLaidOut = true;
    }
    QWidget::showEvent(event);
}

void HelpWindow::ReadHelpText()
{
    try {
        m_state.ProgramDir = std::filesystem::current_path().string();
        const FileHead head = ReadFileHead(InProgramDir(m_state, "README.TXT"), "help text", kHelpTextLimit);
        QString text = DecodeHelpText(head.bytes);
        if (head.cut)
            text += QStringLiteral("\n\n(The help text is longer than Kestrion shows; the rest is left out.)");
        m_text = text;
    } catch (const std::exception& e) {
        m_prompts.ReportError(TextOfFailure(e));
    }
}

}  // namespace kestrion
