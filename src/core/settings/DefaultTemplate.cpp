#include "core/settings/DefaultTemplate.h"

#include <string_view>

namespace brevlane {

namespace {

// The page's sort script: a click on a heading sorts the rows by that column, folders and files
// each on their own with folders kept on top; a row takes another colour under the mouse.
// Written with LF here; every line of the template ends with CR LF.
constexpr std::string_view startTemplate = R"(<HTML>
<HEAD>
<SCRIPT Language = "JavaScript">
var g_iCol;
var g_iLastCol = -1;
var g_iSortDir = 1;

// True when datea (mm/dd/yyyy) is later than dateb.
function dates(datea, dateb) {
	var iYearA = datea.substring(6,10) * 1;
	var iYearB = dateb.substring(6,10) * 1;
	if (iYearA != iYearB) return iYearA > iYearB;
	var iMonthA = datea.substring(0,2) * 1;
	var iMonthB = dateb.substring(0,2) * 1;
	if (iMonthA != iMonthB) return iMonthA > iMonthB;
	var iDayA = datea.substring(3,5) * 1;
	var iDayB = dateb.substring(3,5) * 1;
	if (iDayA != iDayB) return iDayA > iDayB;
	return false;
}

// Sorts the folder rows and the rows after them as two groups, in the same direction.
function splitRows(iCol, sTable, iStart) {
	var oRows = document.getElementById(sTable).getElementsByTagName("tr");
	var iFolders = 0;
	for (var i = 0; i < oRows.length; i++) {
		if (oRows[i].id == "Folder") iFolders++;
	}
	iEnd = oRows.length - (iStart + iFolders);
	if (iFolders > 0) {
		sTempLCol = g_iLastCol;
		sTempDir = g_iSortDir;
		sortTable(iCol, sTable, iStart, iEnd);
		iStart = iStart + iFolders;
		iEnd = 0;
		g_iLastCol = sTempLCol;
		g_iSortDir = sTempDir;
		sortTable(iCol, sTable, iStart, iEnd);
	} else {
		iEnd = 0;
		sortTable(iCol, sTable, iStart, iEnd);
	}
}

// Sorts the rows from iStart up to the last iEnd rows, which stay where they are.
function sortTable(iCol, sTable, iStart, iEnd) {
	var oTbody = document.getElementById(sTable).getElementsByTagName("tbody")[0];
	var oRows = oTbody.getElementsByTagName("tr");
	var aRows = new Array();
	for (var i = iStart; i < oRows.length - iEnd; i++) {
		aRows[aRows.length] = oRows[i].cloneNode(true);
	}
	g_iCol = iCol;
	if (g_iLastCol == iCol) {
		g_iSortDir = g_iSortDir * -1;
	} else {
		g_iSortDir = 1;
	}
	g_iLastCol = iCol;
	if (iCol > 1) {
		aRows.sort(sortCompareThirdCol);
	} else if (iCol == 1) {
		aRows.sort(sortCompareSecondCol);
	} else {
		aRows.sort(sortCompareFirstCol);
	}
	for (var i = 0; i < aRows.length; i++) {
		oTbody.replaceChild(aRows[i].cloneNode(true), oRows[iStart + i]);
	}
	if (document.getElementById && !document.all) {
		var oBodyRows = oTbody.getElementsByTagName("tr");
		for (var i = 0; i < oBodyRows.length; i++) {
			if (oBodyRows[i].id.indexOf("tr") != -1) oBodyRows[i].onclick = doselect;
		}
	}
}

function sortCompareFirstCol(val1, val2) {
	var oLink1 = val1.getElementsByTagName("a")[0];
	var oLink2 = val2.getElementsByTagName("a")[0];
	var sText1 = oLink1 ? oLink1.textContent.toUpperCase() : "";
	var sText2 = oLink2 ? oLink2.textContent.toUpperCase() : "";
	if (sText1 == "" || sText2 == "" || g_iCol < 0) return 0;
	if (sText1.length <= g_iCol || sText2.length <= g_iCol) return 0;
	if (sText1 < sText2) return -1 * g_iSortDir;
	if (sText1 > sText2) return g_iSortDir;
	return 0;
}

function sortCompareSecondCol(val1, val2) {
	var oCells1 = val1.getElementsByTagName("td");
	var oCells2 = val2.getElementsByTagName("td");
	if (!oCells1 || !oCells2 || g_iCol < 0) return 0;
	if (oCells1.length <= g_iCol || oCells2.length <= g_iCol) return 0;
	var iValue1 = oCells1[g_iCol].textContent * 1;
	var iValue2 = oCells2[g_iCol].textContent * 1;
	if (iValue1 > iValue2) return -1 * g_iSortDir;
	return g_iSortDir;
}

function sortCompareThirdCol(val1, val2) {
	var oCells1 = val1.getElementsByTagName("td");
	var oCells2 = val2.getElementsByTagName("td");
	if (!oCells1 || !oCells2 || g_iCol < 0) return 0;
	if (oCells1.length <= g_iCol || oCells2.length <= g_iCol) return 0;
	if (dates(oCells1[g_iCol].textContent, oCells2[g_iCol].textContent)) return -1 * g_iSortDir;
	return g_iSortDir;
}

// Opens the target of the row's link; not used by the default rows.
function RowClick(sID) {
	var oRows = document.getElementById("List").getElementsByTagName("tr");
	for (var i = 0; i < oRows.length; i++) {
		if (oRows[i].innerHTML == sID.innerHTML) {
			var aParts = oRows[i].getElementsByTagName("td")[0].innerHTML.split('"');
			top.location.href = aParts[1];
		}
	}
}

function RowHover(sID) {
	if (sID.id == "Folder") {
		sID.bgColor = "#D9E1E6";
	} else {
		sID.bgColor = "#FBF7E1";
	}
}

function RowOut(sID) {
	if (sID.id == "Folder") {
		sID.bgColor = "#B3C4CC";
	} else {
		sID.bgColor = "#F4EAB0";
	}
}
</SCRIPT>
<TITLE>SGenerated</TITLE>
</HEAD>
<BODY bgcolor="#FFFFFF" text="#000000">

<STYLE>
TD.info {BORDER-LEFT: none; BORDER-RIGHT: none; BORDER-TOP: none;}
TABLE.currTable {BORDER: none;}
</STYLE>

<TABLE Class="currTable" id="List" width=100% border=1 cellspacing=0 cellpadding=3>
<TR>
	<TD Class="info"><A HREF=JavaScript:splitRows(0,"List",1)><B>File Name</B></A></TD>
	<TD Class="info"><A HREF=JavaScript:splitRows(1,"List",1)><B>File Size</B></A></TD>
	<TD Class="info"><A HREF=JavaScript:splitRows(2,"List",1)><B>File Date</B></A></TD>
</TR>
)";

std::string withCrLf(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

} // namespace

const std::string& defaultHtmlStart() {
    static const std::string text = withCrLf(startTemplate);
    return text;
}

const std::string& defaultHtmlEnd() {
    static const std::string text = "</TABLE>\r\n</BODY>\r\n</HTML>\r\n";
    return text;
}

} // namespace brevlane
