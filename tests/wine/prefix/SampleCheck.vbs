' The sample check as a billing program's script does it, run by Wine's cscript through the bridge.
' Arguments: the file to write the answers to (UTF-16, whatever the console's code page), then the
' sample: "Name=value" for each header property of the prescription, and "medicine=a|b|..." for each
' call of AddMedicine with its arguments in order (numbers as a script has them: small whole ones as
' Integer). The answers are written as the command-line client quvadur prints them, then the answers
' of two calls that fail: an unknown member and a put on a read-only property.
Option Explicit

Dim out, header, client, prescription, results, i, argument, at, parts, code, n

Function TypeText(value)
  Select Case TypeName(value)
    Case "Integer"
      TypeText = "I2"
    Case "Long"
      TypeText = "I4"
    Case "String"
      TypeText = "BSTR"
    Case "Boolean"
      TypeText = "Bool"
    Case Else
      TypeText = TypeName(value)
  End Select
End Function

Sub Answer(label, value)
  out.WriteLine label & " = " & TypeText(value) & ":" & CStr(value)
End Sub

Function AsScriptHasIt(text)
  If IsNumeric(text) Then
    If CDbl(text) = Int(CDbl(text)) And Abs(CDbl(text)) < 32768 Then
      AsScriptHasIt = CInt(text)
    Else
      AsScriptHasIt = CDbl(text)
    End If
  Else
    AsScriptHasIt = text
  End If
End Function

Set out = CreateObject("Scripting.FileSystemObject").CreateTextFile(WScript.Arguments(0), True, True)
Set header = CreateObject("Scripting.Dictionary")
Set client = CreateObject("QuvaDur.Client")
Set prescription = CreateObject("QuvaDur.Prescription")
Set results = CreateObject("QuvaDur.ResultSet")
For i = 1 To WScript.Arguments.Count - 1
  argument = WScript.Arguments(i)
  at = InStr(argument, "=")
  If Left(argument, at - 1) = "medicine" Then
    parts = Split(Mid(argument, at + 1), "|")
    code = prescription.AddMedicine(AsScriptHasIt(parts(0)), parts(1), parts(2), parts(3), parts(4), _
        AsScriptHasIt(parts(5)), AsScriptHasIt(parts(6)), AsScriptHasIt(parts(7)), parts(8), parts(9), parts(10))
    Answer "p.AddMedicine", code
  Else
    header.Item(Left(argument, at - 1)) = Mid(argument, at + 1)
    ' A billing program names each property in its code.
    Select Case Left(argument, at - 1)
      Case "AdminType": prescription.AdminType = header.Item("AdminType")
      Case "JuminNo": prescription.JuminNo = header.Item("JuminNo")
      Case "PatNm": prescription.PatNm = header.Item("PatNm")
      Case "InsurerType": prescription.InsurerType = header.Item("InsurerType")
      Case "MprscIssueAdmin": prescription.MprscIssueAdmin = header.Item("MprscIssueAdmin")
      Case "MprscGrantNo": prescription.MprscGrantNo = header.Item("MprscGrantNo")
      Case "PrscAdminName": prescription.PrscAdminName = header.Item("PrscAdminName")
      Case "DrLicNo": prescription.DrLicNo = header.Item("DrLicNo")
      Case "PrscName": prescription.PrscName = header.Item("PrscName")
      Case "PrscYN": prescription.PrscYN = header.Item("PrscYN")
      Case "PrscClCode": prescription.PrscClCode = header.Item("PrscClCode")
      Case "PrscPresDt": prescription.PrscPresDt = header.Item("PrscPresDt")
      Case "AppIssueAdmin": prescription.AppIssueAdmin = header.Item("AppIssueAdmin")
      Case Else: out.WriteLine "no such header property in the script: " & Left(argument, at - 1)
    End Select
  End If
Next
code = client.Check(prescription, results)
Answer "c.Check", code
Answer "c.LastErrorMsg", client.LastErrorMsg
Answer "c.SavedLocal", client.SavedLocal
Answer "r.Totalcnt", results.Totalcnt
For n = 1 To 3
  Answer "r.NextResult", results.NextResult()
  Answer "r.ExamTypeCD", results.ExamTypeCD
  Answer "r.Level", results.Level
  Answer "r.Type", results.Type
  Answer "r.MedcNMA", results.MedcNMA
  Answer "r.MedcNMB", results.MedcNMB
  Answer "r.Message", results.Message
Next

On Error Resume Next
client.NoSuchMember
out.WriteLine "unknown member = " & Err.Number
Err.Clear
client.LastErrorMsg = "x"
out.WriteLine "read-only put = " & Err.Number & " " & Err.Description
out.Close
