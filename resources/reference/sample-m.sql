-- The sample reference database "m.db" of the default program folder, after check-rules.sql (the rule
-- tables and texts of the local check engine): the validator's table and a few rows of our own so
-- that a check of the sample prescription finds something. These are demonstration rules, not
-- reference data of the service: the component sync replaces this file with the real database.
BEGIN;
-- Texts of the reason-text validator: reasons that say nothing.
CREATE TABLE TBDUD230 (EXM_KND_CD VARCHAR2(2), CND_CD VARCHAR2(1), OFFR_MSG VARCHAR2(200), INFM_CD NUMBER);
-- The sample prescription's two drugs may not be given together.
INSERT INTO TB_PAIR (CMPT_A, CMPT_B, NUM, NTC, AGE, AGE_UNIT, SEX, CND, GRD, MSG, ONEDAY, FLAG)
  VALUES ('111001ATB', '222001ATB', '1', '두 약을 함께 복용하면 출혈 위험이 커집니다.', '0', '', '', '1', 'B',
          '병용 시 출혈 위험 증가', '0', NULL);
-- Reason texts that say nothing.
INSERT INTO TBDUD230 (EXM_KND_CD, CND_CD, OFFR_MSG) VALUES ('NS', '1', '없음');
INSERT INTO TBDUD230 (EXM_KND_CD, CND_CD, OFFR_MSG) VALUES ('NS', '0', '테스트');
COMMIT;
