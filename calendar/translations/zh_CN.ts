<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>ActionDayItem</name>
    <message>
        <source>New Action</source>
        <translation>新建活动</translation>
    </message>
</context>
<context>
    <name>ActionItem</name>
    <message>
        <source>Edit Action</source>
        <translation>编辑活动</translation>
    </message>
    <message>
        <source>Delete Action</source>
        <translation>删除活动</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the action?</source>
        <translation>确定要删除此活动吗？</translation>
    </message>
</context>
<context>
    <name>ActivitiesTooltips</name>
    <message>
        <source>edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Place:</source>
        <translation>地点：</translation>
    </message>
    <message>
        <source>Time:</source>
        <translation>时间：</translation>
    </message>
    <message>
        <source>Content:</source>
        <translation>内容：</translation>
    </message>
    <message>
        <source>Remind:</source>
        <translation>提醒：</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 到 %2</translation>
    </message>
    <message>
        <source>%1mins ago</source>
        <translation>%1分钟前</translation>
    </message>
    <message>
        <source>%1hours ago</source>
        <translation>%1小时前</translation>
    </message>
    <message>
        <source>%1days ago</source>
        <translation>%1天前</translation>
    </message>
</context>
<context>
    <name>CalendarDetail</name>
    <message>
        <source>CalendarDetail</source>
        <translation>日历详情</translation>
    </message>
    <message>
        <source>CanlendarName:</source>
        <translation>日历名称：</translation>
    </message>
    <message>
        <source>Explain:</source>
        <translation>说明：</translation>
    </message>
</context>
<context>
    <name>CalendarShareTableDelegate</name>
    <message>
        <source>editAble</source>
        <translation>可编辑</translation>
    </message>
    <message>
        <source>readAble</source>
        <translation>只读</translation>
    </message>
</context>
<context>
    <name>CalendarShareTableModel</name>
    <message>
        <source>member list</source>
        <translation>成员列表</translation>
    </message>
    <message>
        <source>limit</source>
        <translation>权限</translation>
    </message>
</context>
<context>
    <name>CalendarToolBar</name>
    <message>
        <source>New Action</source>
        <translation>新建活动</translation>
    </message>
    <message>
        <source>New Calendar</source>
        <translation>新建日历</translation>
    </message>
    <message>
        <source>New Calendar Group</source>
        <translation>新建日历组</translation>
    </message>
    <message>
        <source>Month View</source>
        <translation>月视图</translation>
    </message>
    <message>
        <source>Tip Window</source>
        <translation>提醒窗口</translation>
    </message>
</context>
<context>
    <name>CalendarWidget</name>
    <message>
        <source>7</source>
        <translation>日</translation>
    </message>
    <message>
        <source>1</source>
        <translation>一</translation>
    </message>
    <message>
        <source>2</source>
        <translation>二</translation>
    </message>
    <message>
        <source>3</source>
        <translation>三</translation>
    </message>
    <message>
        <source>4</source>
        <translation>四</translation>
    </message>
    <message>
        <source>5</source>
        <translation>五</translation>
    </message>
    <message>
        <source>6</source>
        <translation>六</translation>
    </message>
</context>
<context>
    <name>GroupNavigation</name>
    <message>
        <source>New Action</source>
        <translation>新建活动</translation>
    </message>
    <message>
        <source>New Calendar</source>
        <translation>新建日历</translation>
    </message>
    <message>
        <source>Delete Calendar</source>
        <translation>删除日历</translation>
    </message>
    <message>
        <source>Synchronous</source>
        <translation>同步</translation>
    </message>
    <message>
        <source>Edit Calendar</source>
        <translation>编辑日历</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected calendar? Delete, the actions of the calendar will be deleted after the event.</source>
        <translation>确定要删除选中的日历吗？删除后，该日历中的活动也将一并删除。</translation>
    </message>
</context>
<context>
    <name>LunarLine</name>
    <message>
        <source>Spring Festival</source>
        <translation>春节</translation>
    </message>
    <message>
        <source>Lantern Festival</source>
        <translation>元宵节</translation>
    </message>
    <message>
        <source>Dragon Boat</source>
        <translation>端午节</translation>
    </message>
    <message>
        <source>Qixi</source>
        <translation>七夕</translation>
    </message>
    <message>
        <source>Ghost Festival</source>
        <translation>中元节</translation>
    </message>
    <message>
        <source>Mid-Autumn</source>
        <translation>中秋节</translation>
    </message>
    <message>
        <source>Double Ninth</source>
        <translation>重阳节</translation>
    </message>
    <message>
        <source>Laba</source>
        <translation>腊八节</translation>
    </message>
    <message>
        <source>Lunar NY Eve</source>
        <translation>除夕</translation>
    </message>
    <message>
        <source>New Year&apos;s Day</source>
        <translation>元旦</translation>
    </message>
    <message>
        <source>Valentine&apos;s Day</source>
        <translation>情人节</translation>
    </message>
    <message>
        <source>Women&apos;s Day</source>
        <translation>妇女节</translation>
    </message>
    <message>
        <source>Arbor Day</source>
        <translation>植树节</translation>
    </message>
    <message>
        <source>April Fools&apos;</source>
        <translation>愚人节</translation>
    </message>
    <message>
        <source>Labour Day</source>
        <translation>劳动节</translation>
    </message>
    <message>
        <source>Youth Day</source>
        <translation>青年节</translation>
    </message>
    <message>
        <source>Children&apos;s Day</source>
        <translation>儿童节</translation>
    </message>
    <message>
        <source>CPC Founding</source>
        <translation>建党节</translation>
    </message>
    <message>
        <source>Army Day</source>
        <translation>建军节</translation>
    </message>
    <message>
        <source>Teachers&apos; Day</source>
        <translation>教师节</translation>
    </message>
    <message>
        <source>National Day</source>
        <translation>国庆节</translation>
    </message>
    <message>
        <source>Christmas Eve</source>
        <translation>平安夜</translation>
    </message>
    <message>
        <source>Christmas</source>
        <translation>圣诞节</translation>
    </message>
    <message>
        <source>Qingming</source>
        <translation>清明节</translation>
    </message>
    <message>
        <source>Mother&apos;s Day</source>
        <translation>母亲节</translation>
    </message>
    <message>
        <source>Father&apos;s Day</source>
        <translation>父亲节</translation>
    </message>
    <message>
        <source>Leap Month %1</source>
        <translation>闰%1月</translation>
    </message>
    <message>
        <source>Month %1</source>
        <translation>%1月</translation>
    </message>
    <message>
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
</context>
<context>
    <name>Month</name>
    <message>
        <source>today</source>
        <translation>今天</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>星期日</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>星期一</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>星期二</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>星期三</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>星期四</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>星期五</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>星期六</translation>
    </message>
</context>
<context>
    <name>NewActivitiesSubject</name>
    <message>
        <source>Subject:</source>
        <translation>主题：</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>地点：</translation>
    </message>
    <message>
        <source>Time:</source>
        <translation>时间：</translation>
    </message>
    <message>
        <source>To</source>
        <translation>至</translation>
    </message>
    <message>
        <source>All Day Event</source>
        <translation>全天事件</translation>
    </message>
    <message>
        <source>remind:</source>
        <translation>提醒：</translation>
    </message>
    <message>
        <source>remind in devices</source>
        <translation>设备上提醒</translation>
    </message>
    <message>
        <source>remind in mail</source>
        <translation>邮件提醒</translation>
    </message>
    <message>
        <source>mis ago</source>
        <translation>分钟前</translation>
    </message>
    <message>
        <source>hours ago</source>
        <translation>小时前</translation>
    </message>
    <message>
        <source>days ago</source>
        <translation>天前</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please input the subject!</source>
        <translation>请输入主题</translation>
    </message>
    <message>
        <source>Please input the start date!</source>
        <translation>请输入开始日期</translation>
    </message>
    <message>
        <source>Please input the start time!</source>
        <translation>请输入开始时间</translation>
    </message>
    <message>
        <source>Please input the end date!</source>
        <translation>请输入结束日期</translation>
    </message>
    <message>
        <source>Please input the end time!</source>
        <translation>请输入结束时间</translation>
    </message>
    <message>
        <source>Please select a calendar first!</source>
        <translation>请先选择日历！</translation>
    </message>
    <message>
        <source>The endDateTime must greater than the startDateTime!</source>
        <translation>结束时间必须大于开始时间</translation>
    </message>
    <message>
        <source>Save failed!</source>
        <translation>保存失败！</translation>
    </message>
</context>
<context>
    <name>NewActivitiesToolBar</name>
    <message>
        <source>SaveAndClose</source>
        <translation>保存并关闭</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>repetition period</source>
        <translation>重复周期</translation>
    </message>
</context>
<context>
    <name>NewActivitiesWindow</name>
    <message>
        <source>new sync activities(%1)</source>
        <translation>新建同步活动（%1）</translation>
    </message>
    <message>
        <source>new local activities</source>
        <translation>新建本地活动</translation>
    </message>
</context>
<context>
    <name>NewCalendarDialog</name>
    <message>
        <source>The calendar and actions will sync to the parters.</source>
        <translation>日历及其中的活动将同步给共享成员。</translation>
    </message>
    <message>
        <source>calendarShare:</source>
        <translation>日历共享：</translation>
    </message>
    <message>
        <source>calendarName:</source>
        <translation>日历名称：</translation>
    </message>
    <message>
        <source>describe:</source>
        <translation>描述：</translation>
    </message>
    <message>
        <source>calendarColor:</source>
        <translation>日历颜色：</translation>
    </message>
    <message>
        <source>edit sync calendar(%1)</source>
        <translation>编辑同步日历（%1）</translation>
    </message>
    <message>
        <source>new sync calendar(%1)</source>
        <translation>新建同步日历（%1）</translation>
    </message>
    <message>
        <source>edit local calendar</source>
        <translation>编辑本地日历</translation>
    </message>
    <message>
        <source>new local calendar</source>
        <translation>新建本地日历</translation>
    </message>
    <message>
        <source>member list</source>
        <translation>成员列表</translation>
    </message>
    <message>
        <source>limit</source>
        <translation>权限</translation>
    </message>
    <message>
        <source>editable</source>
        <translation>可编辑</translation>
    </message>
    <message>
        <source>readable</source>
        <translation>只读</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>the calendar has existed</source>
        <translation>该日历已存在</translation>
    </message>
    <message>
        <source>The content had changed,if save?</source>
        <translation>内容已修改，是否保存？</translation>
    </message>
    <message>
        <source>the calendar name must not empty</source>
        <translation>日历名称不能为空</translation>
    </message>
</context>
<context>
    <name>RemindManageDialog</name>
    <message>
        <source>%1 mins </source>
        <translation>%1分钟后</translation>
    </message>
    <message>
        <source>%1 hours </source>
        <translation>%1小时后</translation>
    </message>
    <message>
        <source>%1 days </source>
        <translation>%1天后</translation>
    </message>
    <message>
        <source>all delete</source>
        <translation>全部删除</translation>
    </message>
    <message>
        <source>open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>del</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>This will remind again at the setting time,if you click the remindNextBtn:</source>
        <translation>点击“再次提醒”后，将在所选时间再次提醒：</translation>
    </message>
    <message>
        <source>remind again</source>
        <translation>再次提醒</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>主题</translation>
    </message>
    <message>
        <source>Expiration date</source>
        <translation>到期时间</translation>
    </message>
    <message>
        <source>start time:%1 to %2</source>
        <translation>开始时间：%1 到 %2</translation>
    </message>
    <message>
        <source>place:%1</source>
        <translation>地点：%1</translation>
    </message>
    <message>
        <source>%1  reminds</source>
        <translation>%1 个提醒</translation>
    </message>
</context>
<context>
    <name>YearMonthNavigation</name>
    <message>
        <source>yyyy&apos;Year&apos;</source>
        <comment>date format of the year button</comment>
        <translation>yyyy&apos;年&apos;</translation>
    </message>
    <message>
        <source>M&apos;Month&apos;</source>
        <comment>date format of the month button</comment>
        <translation>M&apos;月&apos;</translation>
    </message>
</context>
</TS>
